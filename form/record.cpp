#include "form/record.h"
