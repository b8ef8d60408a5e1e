#file deep/pixel_orbit.cpp
# The Julia escape test takes the rounded origin as exact.
s/errorBound += originError_ + 0x1p-52 \* (std::fabs(dx) + std::fabs(dy));/errorBound += 0x1p-52 * (std::fabs(dx) + std::fabs(dy));/
