#file deep/pixel_orbit.cpp
# A skip drops κ s³.
s/s \* upward(node->kappa)))/s * B(0)))/
