-- A pulse-width modulator implemented outside the compiler.
library ieee;
use ieee.std_logic_1164.all;

entity pwm is
  port (duty : in integer; pulse : out std_logic);
end pwm;

architecture rtl of pwm is
begin
end rtl;
