#include "textpage/kq.h"
