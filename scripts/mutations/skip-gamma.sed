#file deep/pixel_orbit.cpp
# A skip drops γ.
s/boundUp(lipschitz \* d.error + upward(node->gamma) +/boundUp(lipschitz * d.error + B(0) +/
