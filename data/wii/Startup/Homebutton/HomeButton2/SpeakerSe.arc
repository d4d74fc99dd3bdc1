HOME Menu remote speaker sounds. Not parsed by the stand-in.
