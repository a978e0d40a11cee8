#pragma once

#include <glm/glm.hpp>

#include <ostream>

// Readable GoogleTest failure messages for glm values (found by argument-dependent lookup).
namespace glm {

template <length_t L, typename T, qualifier Q>
void PrintTo(const vec<L, T, Q>& value, std::ostream* stream)
{
    *stream << '(';
    for (length_t index = 0; index < L; ++index)
        *stream << (index ? ", " : "") << value[index];
    *stream << ')';
}

template <typename T, qualifier Q>
void PrintTo(const mat<4, 4, T, Q>& value, std::ostream* stream)
{
    *stream << "columns ";
    for (length_t column = 0; column < 4; ++column) {
        *stream << (column ? " " : "");
        PrintTo(value[column], stream);
    }
}

} // namespace glm
