// The files of a check on the web page: the ROM and the movie the page handed over, read from
// the browser by name, and the pictures, handed back to the page as they are written.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/file_system.h"

namespace reelwright::sync::web {

class BrowserFiles final : public io::FileSystem {
 public:
  // The files the worker holds, each by its name and number; `folder` is where pictures go.
  BrowserFiles(std::vector<std::pair<std::string, int>> files, std::string folder)
      : files_(std::move(files)), folder_(std::move(folder)) {}

  Kind kindOf(const std::string& path) const override;
  std::optional<std::uint64_t> sizeOf(const std::string& path) const override;
  bool sameFile(const std::string& a, const std::string& b) const override;
  Opened openToRead(const std::string& path) override;
  // A picture, handed to the page when it is closed.
  std::unique_ptr<io::OutputFile> openToWrite(const std::string& path) override;

 private:
  const int* numberOf(const std::string& path) const;

  std::vector<std::pair<std::string, int>> files_;
  std::string folder_;
};

}  // namespace reelwright::sync::web
