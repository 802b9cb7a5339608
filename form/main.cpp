// composer-form: the application form in the terminal it is started from.
#include "form/form.h"
#include "platform/pc.h"
#include "platform/pc_start.h"

int main() {
    PcStart();
    PcExit(RunForm());
}
