#include "options/table_files.h"

namespace tavro {

TableFiles NameTableFiles(const RunOptions& options, const std::string& base) {
  TableFiles files;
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

}  // namespace tavro
