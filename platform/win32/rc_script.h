#pragma once

// The data model of resource scripts (.rc) and their parser. The subset:
// DIALOG/DIALOGEX with CAPTION, STYLE, EXSTYLE, FONT, MENU, CLASS and the
// controls CONTROL, PUSHBUTTON, DEFPUSHBUTTON, EDITTEXT, LTEXT, RTEXT, CTEXT,
// GROUPBOX, CHECKBOX, AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON, COMBOBOX,
// LISTBOX, SCROLLBAR, ICON; STRINGTABLE; MENU/MENUEX with POPUP, MENUITEM,
// SEPARATOR and flags; ACCELERATORS; BITMAP, CURSOR and ICON lines naming
// image files; #define constants and #include of other embedded files.
// Style flags are names combined with | and NOT; known window-style names have
// their Win32 values, and any name may be a #define constant.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace win32::rc {

// A malformed resource: the file and the line are in the text.
class RcError : public std::runtime_error {
  public:
    RcError(const std::string& file, int line, const std::string& what);
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& problem() const { return problem_; }

  private:
    std::string file_;
    int line_;
    std::string problem_;
};

// A resource is named by a text or by a number.
struct ResourceId {
    std::string name;  // empty when named by number
    int number = 0;
    bool isNumber() const { return name.empty(); }
    bool operator==(const ResourceId& o) const { return name == o.name && number == o.number; }
    std::string text() const { return isNumber() ? std::to_string(number) : name; }
};

struct DialogControl {
    std::string kind;       // the statement: "CONTROL", "PUSHBUTTON", "LTEXT", ...
    std::string className;  // window class: "BUTTON", "EDIT", "STATIC", "COMBOBOX", ...
    std::string text;
    int id = -1;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::uint32_t style = 0;  // the full style: the statement's defaults with the flags applied
    std::uint32_t exStyle = 0;
    std::vector<std::string> styleNames;  // the style names as written (NOT names prefixed "NOT ")
    int line = 0;                         // line in the file, for messages
};

struct Dialog {
    ResourceId id;
    bool extended = false;  // DIALOGEX
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::vector<std::string> styleNames;
    std::string fontName;
    int fontSize = 0;  // points; 0 when no FONT statement
    int fontWeight = 0;
    bool fontItalic = false;
    std::string menu;
    std::string windowClass;
    std::vector<DialogControl> controls;
    std::string file;
    int line = 0;
    const DialogControl* control(int id) const;
};

enum MenuFlags : unsigned {
    kMenuGrayed = 0x1,
    kMenuInactive = 0x2,
    kMenuChecked = 0x8,
    kMenuBreak = 0x40,
    kMenuBarBreak = 0x20,
    kMenuHelp = 0x4000,
};

struct MenuItem {
    enum Kind { Item, Popup, Separator };
    Kind kind = Item;
    std::string text;             // as written, with '&' and "\t" kept
    int id = 0;                   // command number (0 for popups and separators)
    unsigned flags = 0;           // MenuFlags
    std::vector<MenuItem> items;  // of a popup
    int line = 0;
};

struct Menu {
    ResourceId id;
    std::vector<MenuItem> items;
    std::string file;
    int line = 0;
};

enum AcceleratorFlags : unsigned {
    kAccelVirtKey = 0x1,
    kAccelNoInvert = 0x2,
    kAccelShift = 0x4,
    kAccelControl = 0x8,
    kAccelAlt = 0x10,
    kAccelAscii = 0x20,
};

struct Accelerator {
    int key = 0;  // a virtual-key code (VIRTKEY) or a character code
    int command = 0;
    unsigned flags = 0;   // AcceleratorFlags
    std::string keyText;  // the key as written ("VK_F1", "\"^C\"", "65")
    int line = 0;
};

struct AcceleratorTable {
    ResourceId id;
    std::vector<Accelerator> entries;
    std::string file;
    int line = 0;
};

// A BITMAP, CURSOR or ICON line.
struct ImageResource {
    std::string type;  // "BITMAP", "CURSOR", "ICON"
    ResourceId id;
    std::string fileName;  // as written, relative to resources/
    std::string file;
    int line = 0;
};

struct StringEntry {
    std::string text;  // escapes resolved (\n, \t, \", "" and \\)
    std::string file;
    int line = 0;
};

// Everything parsed from one or more scripts.
struct Script {
    std::vector<Dialog> dialogs;
    std::vector<Menu> menus;
    std::vector<AcceleratorTable> accelerators;
    std::vector<ImageResource> images;
    std::map<int, StringEntry> strings;
    std::map<std::string, long> defines;

    const Dialog* dialog(const std::string& name) const;
    const Dialog* dialog(int number) const;
    const Menu* menu(const std::string& name) const;
    const AcceleratorTable* acceleratorTable(const std::string& name) const;
    const ImageResource* image(const std::string& type, const std::string& name) const;
    const StringEntry* string(int id) const;
};

// Loads an included file by its name as written; returns false when absent.
using IncludeLoader = bool (*)(const std::string& name, std::string& text);

// Parses one script into `into` (a string number defined twice, a dialog or
// menu defined twice are errors). Throws RcError with the file and the line.
void parseScript(const std::string& text, const std::string& fileName, Script& into,
                 IncludeLoader loader = nullptr);

// Win32 values of the style names the parser knows (WS_..., DS_..., BS_...,
// ES_..., SS_..., CBS_..., LBS_..., SBS_...); false when unknown.
bool styleValue(const std::string& name, std::uint32_t& value);
// Virtual-key codes by name ("VK_F1" = 0x70); false when unknown.
bool virtualKeyValue(const std::string& name, int& value);

}  // namespace win32::rc
