#pragma once

#include "engine/RuntimeApi.h"

/// Writes the package name of every installed application to the log when its object starts.
class AppListFetcher : public engine::Component {
public:
    void Start() override;
};
