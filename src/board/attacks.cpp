// attackers_of, in_check and xray_attackers are inline in attacks.h.
#include "board/attacks.h"
