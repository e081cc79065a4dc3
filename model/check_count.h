#pragma once

// The count check of a collection in the consistency check: the members met
// by walking it against its own count. Pass 0 reports the error line (the
// walked number, then the count) and fails; pass 1 rebuilds the collection
// and reports the reset line with the new count; other passes do nothing.

class VOrdCollect;

int CheckCollectionCount(VOrdCollect* collection, VOrdCollect* messages, int pass, int errorId,
                         int resetId);
