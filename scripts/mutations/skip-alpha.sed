#file deep/pixel_orbit.cpp
# A skip drops α s.
s/s \* (upward(node->alpha) + s \*/s * (B(0) + s */
