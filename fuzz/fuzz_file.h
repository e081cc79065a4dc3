#pragma once

// The input of a reader that reads from a file, written to a private folder
// the fuzzer keeps for the whole run.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Writes the bytes to the named file in the run's folder and returns its path.
const std::string& WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);

// The run's folder, made on first use and removed at exit.
const std::string& Folder();

// With VANTREL_FUZZ_SEEDS=<folder> set, has the seeds written into that
// folder and ends the program; otherwise does nothing.
void WriteSeedsIfAsked(void (*write)(const std::string& folder));

}  // namespace fuzzing
