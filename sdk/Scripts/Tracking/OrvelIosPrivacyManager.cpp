#include "sdk/Scripts/Tracking/OrvelIosPrivacyManager.h"
