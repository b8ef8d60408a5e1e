#file deep/bla_table.cpp
# A node's escape room ignores where the reference point lies.
s/        return magnitudeUp(z.x, z.y) + z.error;/        return z.error;/
