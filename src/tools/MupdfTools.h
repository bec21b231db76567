#pragma once

// The tools built on MuPDF, each the main of one name the one program
// mendarix-mupdf answers to (MupdfTools.cpp): so MuPDF, with its fonts, is
// in the program folder once.
int TrelvexMain(int argc, char** argv);      // Trelvex: the pages as PNGs
int Trelvex1Main(int argc, char** argv);     // Trelvex1: the rewrite
int AssessMain(int argc, char** argv);       // mendarix-assess: how a candidate looks in MuPDF
int ThumbnailsMain(int argc, char** argv);   // mendarix-thumbnails: the window's page pictures
