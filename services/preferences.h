#pragma once

// The settings store: typed reads with a default and writes by section and
// key in the settings file, a profile file. Every operation takes the key,
// then the value or default, then the section; a null section means
// "General". Values are text: integers in decimal, reals as "%lf", colours
// as nine digits, three each of red, green and blue ("%03u%03u%03u").
//
// A bare file name (the program's "vtrl3.ini") names the file that the
// VANTREL_INI environment variable gives, else the file of that name in the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config). A name with
// a folder is used as it stands.

#include "platform/views/v_color.h"
#include "platform/views/v_object.h"
#include "platform/views/v_string.h"

#include <string>

class Preferences : public VObject {
    VANTREL_CLASS(Preferences)
  public:
    Preferences() = default;
    explicit Preferences(const char* fileName) { SetFile(fileName); }
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The settings store that the program's parts read: the installed one,
    // else a store of the program's own on the settings file (string 1039,
    // "vtrl3.ini").
    static Preferences& Global();
    // Installs the store (null: back to the program's own); returns the one
    // installed before. app/ installs the program's store once at start-up;
    // tests install their own.
    static Preferences* Install(Preferences* preferences);

    void SetFile(const char* fileName);
    const VString& GetFile() const { return fileName_; }
    // The file that reads and writes use.
    std::string GetPath() const;

    // The value; the default when the file, the section or the key is
    // missing. A key present with an empty value reads as empty, 0 or 0.0.
    VString GetString(const char* key, const char* defaultValue,
                      const char* section = nullptr) const;
    void GetString(VString& value, const char* key, const char* defaultValue,
                   const char* section = nullptr) const;
    // Converted like atoi and atof: the leading number, 0 when there is none.
    int GetInt(const char* key, int defaultValue, const char* section = nullptr) const;
    double GetReal(const char* key, double defaultValue, const char* section = nullptr) const;
    // Nine digits; a component of 256 or more reads as 255.
    VColor GetColor(const char* key, const VColor& defaultColor,
                    const char* section = nullptr) const;

    // Write the value (the other lines of the file stay as they are); false
    // when the file could not be written, which then is left unchanged.
    bool PutString(const char* key, const char* value, const char* section = nullptr);
    bool PutInt(const char* key, int value, const char* section = nullptr);
    bool PutReal(const char* key, double value, const char* section = nullptr);

  private:
    bool Read(const char* key, const char* section, std::string& value) const;

    VString fileName_;
};

VANTREL_CLASS_RECORD(Preferences);
