/*
 * Reads the index pairs on either side of a shape file's extra points once, on first demand, and
 * hands them out by index or, for the links, whole.
 */
#include "planning/edit_plg_file_reader.h"

VANTREL_DEFINE_UNSTORED_CLASS(EditPlgFileReader, PlgFileReader)

namespace {

void Pair(const VPointArray* pairs, int index, int& first, int& second) {
    first = second = 0;
    if (pairs == nullptr || index < 0 || index >= pairs->count()) return;
    first = pairs->x(index);
    second = pairs->y(index);
}

}  // namespace

void EditPlgFileReader::ReadTrailer(std::istream& in) {
    read = true;
    linkPairs = std::make_unique<VPointArray>();
    ReadPairs(in, linkPairs.get());
    // Counts the pairs really stored, not those announced: a header of 5 with three good lines
    // gives 3.
    linkCount = linkPairs->count();
    ReadExtraPoints(in);
    neighbourPairs = std::make_unique<VPointArray>();
    ReadPairs(in, neighbourPairs.get());
    neighbourCount = neighbourPairs->count();
}

void EditPlgFileReader::ReadIfNeeded() {
    // Called for its side effect: asking the base reader for its points makes it read the file,
    // which reaches ReadTrailer.
    if (!read) GetNumberOfExtraPoints();
}

int EditPlgFileReader::GetLinkCount() {
    ReadIfNeeded();
    return linkCount;
}

void EditPlgFileReader::GetLink(int index, int& first, int& second) {
    ReadIfNeeded();
    Pair(linkPairs.get(), index, first, second);
}

int EditPlgFileReader::GetNeighbourCount() {
    ReadIfNeeded();
    return neighbourCount;
}

void EditPlgFileReader::GetNeighbour(int index, int& first, int& second) {
    ReadIfNeeded();
    Pair(neighbourPairs.get(), index, first, second);
}

VPointArray* EditPlgFileReader::TakeLinks() {
    ReadIfNeeded();
    // After the array is handed over, GetLink finds none and gives 0 and 0, in step with this
    // count.
    linkCount = 0;
    return linkPairs && linkPairs->count() > 0 ? linkPairs.release() : nullptr;
}
