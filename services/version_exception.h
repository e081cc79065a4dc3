#pragma once

// A stored object's version lies outside the range its reader accepts.

#include "platform/mfc/c_exception.h"

#include <string>

class VersionException : public CException {
  public:
    VersionException(float found, float highest, std::string className)
        : found(found), highest(highest), className(std::move(className)) {}

    const char* name() const override { return "version"; }
    // String 444 formatted with the found version, the class and the highest.
    std::string message() const override;
    const char* what() const noexcept override { return "VersionException"; }

    float GetFileVersion() const { return found; }
    float GetCurrentVersion() const { return highest; }
    const std::string& GetClassName() const { return className; }

    float found;
    float highest;
    std::string className;
};
