#pragma once
// Writes a UI movie ("KWZ", version 8) from an XML description:
//
//   <movie name= width= height= fps= background="#RRGGBB">
//     <texture name= width= height=/>            tag 254
//     <font name=/>                              tag 253
//     <font name= display= bold= italic=>        tag 251, one <language code= font=/> per language
//     <sound name=/>                             tag 248
//     <gradient [name=] mode=> <stop ratio= color="#RRGGBBAA"/>... </gradient>   tag 250
//     <symbol export=> content </symbol>         a sprite, exported, not placed
//     content                                    frame 1
//     <frame label=> content </frame>            the next frame (replaces the one before)
//     <script> source </script>                  actions of frame 1 (also inside clip and symbol; ZwkScript.h)
//   content: <clip name= x= y= [symbol=]> content </clip>,
//            <rect w= h= fill="#RRGGBBAA"|"texture:ID"|"gradient:ID" [x= y=]/> (ID: the id or name),
//            <text name= x= y= w= h= font= size= color= align= text=/>
//
// Ids and depths follow document order; identical input gives identical
// bytes; signed bit fields take their smallest width.
#include <cstdint>
#include <string>
#include <vector>

class XmlElement;

namespace zwk {

// False with a one-line message for a description it cannot write.
bool BuildMovie(const XmlElement* movie, std::vector<uint8_t>& out, std::string& message);

}  // namespace zwk
