#pragma once

// Walks a collection forward or backward. The iterator holds a position and
// the member at it: it returns that member, moves on, and fetches the member
// at the new position. A forward walk of an ordered collection ends at the
// first null member; a set's walk skips its empty slots.
//
//   VIterator it(collection);
//   while (VObject* member = it++) ...        // forward
//   VIterator back(collection, true);
//   while (VObject* member = back--) ...      // backward

class VCollection;
class VObject;

class VIterator {
  public:
    explicit VIterator(const VCollection& collection, bool backward = false);
    explicit VIterator(const VCollection* collection, bool backward = false);

    // Back to the first member (forward) or the last (backward).
    void start();
    void startAtEnd();
    void reset() { start(); }
    void toLast() { startAtEnd(); }
    // The current member (null at the end), then one step on.
    VObject* next();
    VObject* prev();
    VObject* previous() { return prev(); }
    VObject* operator++(int) { return next(); }
    VObject* operator--(int) { return prev(); }
    // The member at the position, without moving.
    VObject* current() const { return current_; }
    int position() const { return position_; }

  private:
    void fetch();
    const VCollection* collection_;
    int position_ = 0;
    VObject* current_ = nullptr;
};
