#include "sdk/OrvelSDKRemoteConfigs.h"

// Constants only; everything is in the header.
