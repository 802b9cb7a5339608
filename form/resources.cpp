#include "form/resources.h"

// Real, writable program data, initialised scrambled: the lifecycle
// unscrambles each in place exactly once.
FormBackground formBackground = FORM_BACKGROUND_STORED;
ClosingMessage closingMessage = CLOSING_MESSAGE_STORED;
