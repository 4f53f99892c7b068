#pragma once

#include "engine/RuntimeApi.h"

/// Holds the place of the consent flow of an iOS build; it does nothing here.
class OrvelIosPrivacyManager : public engine::Component {};
