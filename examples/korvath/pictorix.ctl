; Pictorix control file of the example Korvath folder.
; Each line: picture id = BMP file in the source folder.

1002 = refit2.bmp
4600 = starbase.bmp
303 = nebula.bmp
