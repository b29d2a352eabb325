// pan_law.h: a sound's channel matrix on a stereo mixer, exactly as Allegro
// makes it for a pan and a gain: a mono sample goes to both sides at
// 1/sqrt(2); the pan keeps the power, sqrt((1 - pan) / 2) left and
// sqrt((1 + pan) / 2) right (pan from -1, left, to 1, right); then the linear
// gain. Made here once per change instead of Allegro's once per call.
#pragma once

#include <cmath>

// matrix: left then right for a mono sample; for a stereo one, row by row
// (left and right outputs of the left channel, then of the right), each
// channel staying on its side.
inline void pan_law_matrix(float pan, float gain, bool mono, float matrix[4]) {
    const float left = std::sqrt((-pan + 1.0f) * 0.5f);
    const float right = std::sqrt((pan + 1.0f) * 0.5f);
    if (mono) {
        const float centre = static_cast<float>(1.0 / std::sqrt(2.0));
        matrix[0] = centre * left * gain;
        matrix[1] = centre * right * gain;
    } else {
        matrix[0] = left * gain;
        matrix[1] = 0.0f;
        matrix[2] = 0.0f;
        matrix[3] = right * gain;
    }
}
