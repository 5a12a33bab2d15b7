#pragma once
// Whether paths name one file, for refusing an output that would overwrite an input or
// another output of the same run.

#include <string>
#include <vector>

namespace kx {

// Whether `a` and `b` name the same file: the same device and inode where both exist (through
// any symbolic or hard link), otherwise the same path once made absolute, with its links
// followed as far as they exist.
bool SameFile(const std::string& a, const std::string& b);

// What is wrong when an output names one of the inputs or the file of another output
// ("-", standard output, is no file): "<output> is also an input" or "<output> is named by two
// outputs", the name through ShownPath; empty when nothing is.
std::string OutputPathConflict(const std::vector<std::string>& outputs,
                               const std::vector<std::string>& inputs);

}  // namespace kx
