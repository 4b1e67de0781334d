/*
 * Reads fixture files from the test data directory and loads model text or bytes without a device.
 * Callers get back either the load status or, through loaded, a model that is null on any failure.
 */
#pragma once
// Shared helpers of the model tests: fixtures on disk and loading from text.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "models/model.h"

namespace mossvale::testing {

// A fixture that cannot be opened reads as an empty string, which callers assert against.
inline std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(MOSSVALE_TEST_DATA_DIR) + "/models/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Status load_bytes(Model& model, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr) {
  return model.load_from_memory(bytes, nullptr, {}, error);
}

inline Status load_text(Model& model, const std::string& text, std::string* error = nullptr) {
  return load_bytes(model, std::vector<std::uint8_t>(text.begin(), text.end()), error);
}

// The error text is dropped, so callers only see null on a failure.
inline std::unique_ptr<Model> loaded(const std::string& text) {
  auto model = std::make_unique<Model>("test.x");
  std::string error;
  if (failed(load_text(*model, text, &error))) return nullptr;
  return model;
}

// The header of a text .X file, version 0303, with 32-bit floats; tests append their objects to
// it.
inline const char* kHeader = "xof 0303txt 0032\n";

}  // namespace mossvale::testing
