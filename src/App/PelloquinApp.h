#pragma once

class AppDelegate;

// The program's entry: one instance per user, the application object, the
// delegate, and the event loop.
class PelloquinApp {
public:
    // Runs the program; returns its exit code. A pelloquin: link among the
    // arguments is handed to an instance that is already running, and this
    // start ends at once.
    static int main(int argc, char** argv);
    // The one delegate, created on first use.
    static AppDelegate& delegate();
};
