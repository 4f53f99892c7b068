#include "sdk/Scripts/Ads/AdImpressionsInterval.h"

// A plain value record; everything it needs is in the header.
