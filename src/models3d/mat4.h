// A small column-major 4 × 4 float matrix for the controller models' camera, mesh placement and picking:
// a point is transformed as matrix × column vector; element (row r, column c) is m[c * 4 + r].
#pragma once

#include <array>
#include <cmath>
#include <optional>

namespace tessaron::models3d {

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const Vec4&, const Vec4&) = default;
};

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int column) { return m[static_cast<size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<size_t>(column * 4 + row)]; }
    Vec4 column(int c) const { return {at(0, c), at(1, c), at(2, c), at(3, c)}; }

    static Mat4 identity() { return {}; }
    static Mat4 columns(Vec4 c0, Vec4 c1, Vec4 c2, Vec4 c3) {
        return {
            {c0.x, c0.y, c0.z, c0.w, c1.x, c1.y, c1.z, c1.w, c2.x, c2.y, c2.z, c2.w, c3.x, c3.y, c3.z, c3.w}};
    }
    static Mat4 translation(float x, float y, float z) {
        Mat4 t;
        t.at(0, 3) = x, t.at(1, 3) = y, t.at(2, 3) = z;
        return t;
    }
    static Mat4 scale(float x, float y, float z) {
        Mat4 s;
        s.at(0, 0) = x, s.at(1, 1) = y, s.at(2, 2) = z;
        return s;
    }
    // Turns y towards z by `radians`.
    static Mat4 rotationX(float radians) {
        Mat4 r;
        const float c = std::cos(radians), s = std::sin(radians);
        r.at(1, 1) = c, r.at(1, 2) = -s, r.at(2, 1) = s, r.at(2, 2) = c;
        return r;
    }
    // Turns z towards x by `radians`.
    static Mat4 rotationY(float radians) {
        Mat4 r;
        const float c = std::cos(radians), s = std::sin(radians);
        r.at(0, 0) = c, r.at(0, 2) = s, r.at(2, 0) = -s, r.at(2, 2) = c;
        return r;
    }

    friend Mat4 operator*(const Mat4& a, const Mat4& b) {
        Mat4 out;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += a.at(r, k) * b.at(k, c);
                out.at(r, c) = sum;
            }
        }
        return out;
    }
    friend Vec4 operator*(const Mat4& a, Vec4 v) {
        const float in[4] = {v.x, v.y, v.z, v.w};
        float o[4] = {};
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) o[r] += a.at(r, k) * in[k];
        }
        return {o[0], o[1], o[2], o[3]};
    }
    friend bool operator==(const Mat4&, const Mat4&) = default;

    // The inverse, or none when the matrix is singular.
    std::optional<Mat4> inverse() const;
};

}  // namespace tessaron::models3d
