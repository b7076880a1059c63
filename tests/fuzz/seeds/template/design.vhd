library ieee;
use ieee.std_logic_1164.all;
entity design is
  port (
    clock, reset : in std_logic;
    %ALL_PORTS%
  );
end design;
architecture dataflow of design is
  %ALL_SIGNALS%
  %COMPONENTS%
  -- %FREQUENCY_MHZ% MHz; %IF_HAS_REAL%reals: %REAL_SIGNALS%
begin
  %INPUT_MAP%
  %OUTPUT_MAP%
  %OUTPUT_UPDATE_EQUATIONS%
  process (clock, reset) begin
    if reset = '1' then
      %INITIAL_EQUATIONS%
    elsif rising_edge(clock) then
      %STATE_UPDATE_EQUATIONS%
    end if;
  end process;
end dataflow;
