// Scratch folders and files for the tests, with no tie to the program or a device, so the tools'
// tests can use them too.
#pragma once

#include <string>
#include <vector>

// A fresh empty directory under the system's temporary directory, and its removal.
std::string MakeScratchDir();
void RemoveScratchDir(const std::string& dir);

// The names in a directory, hidden ones included, sorted.
std::vector<std::string> ListDir(const std::string& dir);

// A file's whole content; empty when it cannot be read.
std::string ReadWhole(const std::string& path);
