// PcStart in the browser: there is one way of running, the page.
#include "platform/pc_services.h"
#include "platform/pc_start.h"
#include "platform/web/web_backend.h"

void PcStart() { pc_detail::InstallBackend(pc_detail::MakeWebBackend()); }
