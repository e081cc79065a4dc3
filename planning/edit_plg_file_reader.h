#pragma once

#include <memory>

#include "planning/plg_file_reader.h"
#include "platform/views/v_point_array.h"

// The PLG reader of the editable world object: around the extra points the
// file holds a section of face links (faces that may not pass each other)
// before and a section of neighbouring faces after.
class EditPlgFileReader : public PlgFileReader {
    VANTREL_CLASS(EditPlgFileReader)
  public:
    EditPlgFileReader() = default;
    explicit EditPlgFileReader(const char* path) : PlgFileReader(path) {}

    // Each reads the file first when it has not been read; a pair past the
    // end gives 0 and 0.
    int GetLinkCount();
    void GetLink(int index, int& first, int& second);
    int GetNeighbourCount();
    void GetNeighbour(int index, int& first, int& second);
    // The link pairs, handed to the caller (null when none were read).
    VPointArray* TakeLinks();

  protected:
    void ReadTrailer(std::istream& in) override;

  private:
    void ReadIfNeeded();

    std::unique_ptr<VPointArray> linkPairs;
    int linkCount = 0;
    int neighbourCount = 0;
    std::unique_ptr<VPointArray> neighbourPairs;
    bool read = false;
};

VANTREL_CLASS_RECORD(EditPlgFileReader);
