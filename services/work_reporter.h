#pragma once

// How the computing layers (the model, fitting, processing) tell the user
// about their work without knowing any window: a busy state while a long
// step runs, a numbered message, and failures gathered over a batch and
// told once at its end. The main frame implements it and app/ installs it
// once at start-up; until then (and in tests) busy state is ignored and
// messages go to the message box (ShowStringMessage).
class WorkReporter {
  public:
    virtual ~WorkReporter();

    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    // Shows string `id` of the string table to the user.
    virtual void ShowMessage(int id) = 0;

    // The installed reporter, else the plain one above. Never null.
    static WorkReporter& Current();
    // Installs a reporter (null: the plain one); returns the previous one.
    static WorkReporter* Install(WorkReporter* reporter);

    // Reports failure `id`: inside a batch it is counted and told once when
    // the outermost batch ends; outside one it is told at once.
    static void Failure(int id);

    // The busy state for a scope.
    class Busy {
      public:
        Busy() { Current().BeginBusy(); }
        ~Busy() { Current().EndBusy(); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    };

    // A batch of failures for a scope; batches nest. At the end of the
    // outermost one each failure id that was reported is told once.
    class Batch {
      public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
};
