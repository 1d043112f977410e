# Writes OUTPUT, a header defining `inline constexpr const char NAME[]` with the text of INPUT.
file(READ "${INPUT}" text)
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}. Do not edit.\n#pragma once\n\ninline constexpr const char ${NAME}[] = R\"QVEMBED(${text})QVEMBED\";\n")
