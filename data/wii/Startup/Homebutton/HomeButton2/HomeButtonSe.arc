HOME Menu sounds. Not parsed by the stand-in: the menu is silent.
