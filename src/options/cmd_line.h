// The command line and the options file (/OPT): joined, parsed with one grammar, one value
// slot per known option. Also the usage text shown when the program gets no arguments.
#pragma once

#include <string>
#include <vector>

namespace tavro {

// The known options, in their fixed order.
extern const char* const kOptionNames[];

// Longest joined command line, each argument with its leading blank.
constexpr size_t kCommandLineLimit = 260;
// Largest options file read; a larger one is refused as a parsing error.
constexpr size_t kOptionsFileLimit = 64u << 20;

// Holds the text produced by Unquote.
class QuoteBuffer {
 public:
  QuoteBuffer() = default;
  virtual ~QuoteBuffer() = default;
  QuoteBuffer(const QuoteBuffer&) = delete;
  QuoteBuffer& operator=(const QuoteBuffer&) = delete;

  // Leading blanks skipped; a text opening with a double quote yields what is inside it,
  // two double quotes standing for one; any other text is returned unchanged.
  std::string Unquote(const std::string& text);
};

class CmdLine {
 public:
  // Joins argv[1..argc-1] into the line; a line that grows to the limit sets the
  // "Command line is too long." error that Parse reports.
  CmdLine(int argc, const char* const* argv, const char* optionsFileOption, const char* const* optionNames);
  virtual ~CmdLine() = default;
  CmdLine(const CmdLine&) = delete;
  CmdLine& operator=(const CmdLine&) = delete;

  // Parses the line, then the options file; 0, or -1 with error() set.
  [[nodiscard]] int Parse();
  [[nodiscard]] int ParseText(const std::string& text);
  // Position of the first option name equal to name ignoring case, or -1.
  int IndexOf(const std::string& name) const;
  [[nodiscard]] int SetValue(const std::string& name, const std::string& value);
  // The value, the empty text for an option given without value, or null.
  const std::string* Value(const std::string& name) const;

  const std::string& line() const { return line_; }
  const std::string& error() const { return error_; }

 private:
  // True when the "/" at text[slash] begins an option: it follows a blank, or it begins
  // a known option name followed by "=", or a switch that takes no value.
  bool BeginsOption(const std::string& text, size_t slash) const;
  struct Slot {
    bool given = false;
    std::string value;
  };
  std::string line_;
  std::vector<std::string> optionNames_;
  std::vector<Slot> values_;
  std::string optionsFileOption_;
  std::string error_;
  bool tooLong_ = false;
};

// Prints the usage text and waits for one key (no wait without a terminal).
void PrintUsage();
// The usage text alone, for --help: no key is awaited.
void PrintUsageText();

}  // namespace tavro
