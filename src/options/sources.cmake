list(APPEND TAVRO_SOURCES
  src/options/cmd_line.cpp
  src/options/console.cpp
  src/options/live_progress.cpp
  src/options/option_values.cpp
  src/options/resolve_options.cpp
  src/options/settings.cpp
  src/options/table_files.cpp
  src/options/usage.cpp
)
