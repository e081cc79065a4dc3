#pragma once

// The base of every exception that aborts an operation. Exceptions are thrown
// by value and caught by reference (catch (CException& e)); nothing is
// allocated on the heap for them.

#include <exception>
#include <string>

class CException : public std::exception {
  public:
    CException() = default;
    ~CException() override = default;

    // A short name of the exception's kind, used by the last-resort box of the
    // main function ("Uncaught %s exception in main program.").
    virtual const char* name() const { return "CException"; }

    // A readable description; the default is the name.
    virtual std::string message() const { return name(); }

    const char* what() const noexcept override { return "CException"; }
};
