/*
 * Shortens a path for display by keeping the file name and the longest run of trailing directories
 * that fits behind "/...".
 */
#include "windows/short_path_string.h"

#include <sys/stat.h>

#include <string>

VANTREL_DEFINE_CLASS(ShortPathString, VPathString)

void ShortPathString::Shorten(VString& out, int maximum) const {
    const std::string path = str();
    const int m = maximum;
    if (int(path.size()) < m - 1) {
        out = path.c_str();
        return;
    }
    struct stat st {};
    // A path that stat cannot find counts as a file, so its last part is kept as the name.
    const bool isDirectory = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    std::size_t slash = path.rfind('/');
    std::string directory;
    if (isDirectory)
        directory = path;
    else if (slash == 0)
        directory = "/";
    else if (slash != std::string::npos)
        directory = path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string result;
    if (int(name.size()) < m - 1) {
        if (isDirectory) name.clear();
        result = "/...";
        int room = m - int(result.size() + name.size() + 2);
        for (std::size_t i = 0; i < directory.size(); ++i) {
            if (directory[i] != '/') continue;
            // The first slash with a short enough rest wins, which keeps the most directories. For
            // /home/user/photos/trip/a.png and maximum 20, room is 20 - (4 + 5 + 2) = 9, so /trip
            // fits and the result is /.../trip/a.png.
            if (int(directory.size() - i) < room) {
                result += directory.substr(i);
                break;
            }
        }
        if (!isDirectory) result += "/" + name;
    } else {
        result = name.substr(0, std::size_t(m - 1));
    }
    out = result.c_str();
}
