list(APPEND TAVRO_SOURCES
  src/core/aside_files.cpp
  src/core/files.cpp
  src/core/os_error.cpp
  src/core/text.cpp
)
