#pragma once

namespace app {

/// SIGINT and SIGTERM for the native program. During a run a signal only asks the run loop to
/// stop, so the game ends the way it ends on a phone and saves. While the game starts up there
/// is nothing played to save, so a signal then ends the process at once, as it would by default:
/// a start that takes long (a huge stored record) can still be interrupted.
class StopSignal {
public:
    /// Installs the handlers for SIGINT and SIGTERM.
    static void Install();
    /// True once a signal has asked to stop.
    static bool Requested();
    /// Marks the start-up; a signal that came before it ends the process now.
    static void SetStartingUp(bool startingUp);
};

}  // namespace app
