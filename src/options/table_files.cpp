/*
 * Builds output file names by joining strings from the base name and the run options; nothing here
 * opens or creates a file.
 */
#include "options/table_files.h"

namespace tavro {

TableFiles NameTableFiles(const RunOptions& options, const std::string& base) {
  TableFiles files;
  // An empty /OTF counts as not given; a named one is used whole, with neither base nor extension
  // added.
  const bool namedDataFile = options.outTextFile && !options.outTextFile->empty();
  files.dataFile = namedDataFile ? *options.outTextFile : base + (options.outFormat == kFormatIns ? ".sql" : ".txt");
  files.ddlScript = base + "_ddl.sql";
  files.tableScript = base + "_tab.sql";
  files.constraintScript = base + "_cns.sql";
  files.indexScript = base + "_idx.sql";
  files.createStep = base + "_create.sql";
  files.keysStep = base + "_keys.sql";
  files.foreignKeysStep = base + "_fkeys.sql";
  files.indexStep = base + "_index.sql";
  files.commandFile = base + ".cmd";
  files.shellScript = base + ".sh";
  const char* loader = options.Target().loaderFileSuffix;
  if (loader != nullptr) files.loaderFile = base + loader;
  return files;
}

std::string PartFileName(const RunOptions& options, const std::string& name) {
  if (options.part <= 0) return name;
  const std::string part = ".part" + std::to_string(options.part) + "of" + std::to_string(options.split);
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a directory: "a.b/people" becomes
  // "a.b/people.part2of4". A name whose only dot comes first also takes the part at its end.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0) return name + part;
  return name.substr(0, dot) + part + name.substr(dot);
}

}  // namespace tavro
