#pragma once

namespace platform {

/// The device's vibration package. Calls return at once; a device without a vibrator
/// ignores them.
class Vibration {
public:
    virtual ~Vibration() = default;

    /// Sets the package up; the game calls it again whenever a settings panel starts.
    virtual void Init() = 0;
    /// Vibrates for the given number of milliseconds.
    virtual void Vibrate(int milliseconds) = 0;
    /// The short "pop" preset (50 ms).
    virtual void VibratePop() = 0;
    /// The "peek" preset (100 ms).
    virtual void VibratePeek() = 0;
    /// True when the device has a vibrator.
    virtual bool HasVibrator() = 0;
};

}  // namespace platform
