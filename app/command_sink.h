#pragma once

// What the menu, the ribbon and the keys reach in the main view: its
// commands by number and its key handlers by key index.
class CommandSink {
  public:
    virtual ~CommandSink() = default;
    // Whether the command has a handler in this program; one without stays
    // grey in every state.
    virtual bool HasCommand(int command) const = 0;
    virtual void RunCommand(int command) = 0;
    virtual void RunKey(int keyIndex) = 0;
};
