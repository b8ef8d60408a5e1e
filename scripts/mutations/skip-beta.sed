#file deep/pixel_orbit.cpp
# A skip drops β s².
s/(upward(node->beta) + s \* upward(node->kappa))/(B(0) + s * upward(node->kappa))/
