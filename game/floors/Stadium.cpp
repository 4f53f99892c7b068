#include "game/floors/Stadium.h"

// The stadium has no behaviour of its own; this unit keeps the component beside its header.
