#pragma once

// The build revision: data pool file version, log headers, version table, update check.
inline constexpr char BUILD_REVISION[] = "4552";
inline constexpr int BUILD_REVISION_NUMBER = 4552;
